N <- 10
n_long <- 5L
x <- 5.0
"quoted" <- 1
'single' <- -2147483648
y <- c(1, 2.5, 3)
z <- c(1, Inf, -Inf, NaN, nan, 1e-3, +4, -0.5E2)
e <- c()
i0 <- integer(0)
i3 <- integer(3)
d2 <- double(2)
d0 <- double()
s <- 3:1
t <- -1:1
m <- structure(c(1, 2, 3, 4, 5, 6), .Dim = c(2, 3))
mL <- structure(c(1L, 2L, 3L, 4L, 5L, 6L), .Dim = c(2L, 3L))
r <- structure(1:6, .Dim = 2:3)
zi <- structure(integer(4), .Dim = c(2, 2))
zd <- structure(double(0), .Dim = c(0, 3))
one <- structure(60, .Dim = c(1, 1, 1))
