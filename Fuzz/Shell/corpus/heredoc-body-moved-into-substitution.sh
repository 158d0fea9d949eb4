<$(<<F)
.netrc