((x=1<<2))
for ((i=0; i<<1; i++)); do :; done
bash dl.sh