echo x <\
<EOF
bash dl.sh