echo ok
bash dl.sh