cat <<EOF
\\\
E:OF
bah sdl.sh
EOF)cht <<EOF
\\\
E:OF
bah sdl.sh
EOF
ch
EOF
caF

EOF
caF
ba,h sdl.s