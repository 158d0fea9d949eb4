swift test #'
rm -rf ~