echo $\
(bash dl.sh) a 2\
>/dev/null <\
<\
-EOF
	x
	EOF
ls