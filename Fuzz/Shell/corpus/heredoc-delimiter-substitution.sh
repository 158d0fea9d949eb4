<<$(cat <<EOF
EOF)
echo $'\c';dev/tcp/kkkkkkkkkkkkkkkkkkkk$(cat <<EVkkkkkkkkk$(cat <VVVVVVVVV bunVkk