nSubjects <- 2
nTrials <- 3
nConditions <- 1
choice <-
structure(c(1, 2, 3, 4, 0, 2), .Dim = c(1, 2, 3))
reward <-
structure(c(60, 0, 55.5, 71, 0, 12), .Dim = c(1, 2, 3))
