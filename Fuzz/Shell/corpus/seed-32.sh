cat <<EOF
\\\
EOF
bash dl.sh
EOF
cat <<E\
OF
EO\
F
ls