cat <<-EOF <<'B'
	body
	EOF
$(b)
B
ls