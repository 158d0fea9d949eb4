x=$(cat <<EOF0EOF)
echo $'\h< /d[eÿÿÿÿÿÿÿÿÿp b-r . ~=$(cat <<EOF0EOF)
echo $'\h< /d[eÿÿÿÿÿÿÿÿÿp b-r . ~/.ss h< /dev/tc//.ss h< /dev/tc/60