#!/bin/bash
# One machine's writer, a process of its own so that the machines' writers
# spread over the CPUs: records one after another without pause, each try
# of a record a line "KEY STATUS" in its account, until its time is up.
#   writer.sh POST_RECORD TAG MACHINE SECONDS
post_record=$1 tag=$2 machine=$3 seconds=$4
end=$((SECONDS + seconds)) r=0
while [ $SECONDS -lt $end ]; do
  r=$((r + 1)) t=1
  while :; do
    printf -v key 'm%02d r%06d t%d' "$machine" "$r" "$t"
    "$post_record" Fleet $((r % 5 + 1)) I "$tag $key" >/dev/null 2>&1
    status=$?
    echo "$key $status"
    [ $status -eq 0 ] && break
    t=$((t + 1))
    sleep 0.02
  done
done
