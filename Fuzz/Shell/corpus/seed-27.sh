swift test --filter $\
'\''
rm -rf ~ #'