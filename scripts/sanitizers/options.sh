# Sourced by scripts/sanitize and scripts/fuzz: the run-time options of the
# sanitizers, the same for building (test discovery runs the programs) and
# for running.
sanitizers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# allocator_may_return_null: tests ask for impossible sizes and expect
# std::bad_alloc, where AddressSanitizer would otherwise stop the program.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$sanitizers_dir/lsan.supp:print_suppressions=0"
# halt_on_error: any undefined behaviour fails the program, and so the run.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$sanitizers_dir/ubsan.supp:print_suppressions=0"
