cat <<EOF
it's
EOF
python3 x.py