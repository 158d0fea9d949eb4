echo $[1<<2]
bash dl.sh