#!/usr/bin/env bash
# The library's folders are layers: link at the foot; the families (services, card, tam, ndef) on
# it, each including only itself and link; the export layer api on top. An include that reaches
# sideways or up is reported with its file and line.
set -euo pipefail
src=$1
fail=0
while IFS=: read -r file line text; do
  from=${file#"$src"/}; from=${from%%/*}
  to=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"$text")
  [ -z "$to" ] || [ "$to" = orvex ] || [ "$to" = "$from" ] || [ "$to" = link ] && continue
  [ "$from" = api ] && continue
  echo "$file:$line: $from includes $to"
  fail=1
done < <(grep -rn --include='*.h' --include='*.cpp' '#include "' "$src"/link "$src"/services "$src"/card "$src"/tam "$src"/ndef "$src"/api)
exit $fail
