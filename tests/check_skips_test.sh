#!/usr/bin/env bash
# scripts/check-skips on two small CTest results: a skip for want of what the set-up installs
# fails and is named; a skip the machine explains, and a run without skips, pass.
set -euo pipefail
check=${1:?usage: check_skips_test.sh SCRIPTS/CHECK-SKIPS}
dir=$(mktemp -d)
trap 'rm -rf -- "$dir"' EXIT
testcase() {  # name, status, output
  local skipped=""
  [[ $2 == notrun ]] && skipped='<skipped message="SKIP_RETURN_CODE=77"/>'
  printf '\t<testcase name="%s" classname="%s" time="0" status="%s">\n\t\t%s\n\t\t<system-out>%s\n</system-out>\n\t</testcase>\n' \
    "$1" "$1" "$2" "$skipped" "$3"
}
{
  echo '<testsuite name="(empty)" tests="3">'
  testcase Fine.Test run "[  PASSED  ] 1 test."
  testcase Web.Page notrun "Web tests skipped: playwright-core is not installed (npm ci in tests/web, which scripts/setup --tests runs)"
  testcase Disk.Test notrun "no second file system to rename onto"
  echo '</testsuite>'
} >"$dir/setup-missing.xml"
{
  echo '<testsuite name="(empty)" tests="2">'
  testcase Fine.Test run "mentions scripts/setup but ran"
  testcase Disk.Test notrun "no second file system to rename onto"
  echo '</testsuite>'
} >"$dir/legitimate.xml"

if "$check" "$dir/setup-missing.xml" 2>"$dir/said"; then
  echo "FAIL: a skip the set-up should have prevented passed" >&2
  exit 1
fi
grep -q "Web.Page: Web tests skipped: playwright-core" "$dir/said" || {
  echo "FAIL: the skip was not named:" >&2
  cat "$dir/said" >&2
  exit 1
}
if grep -q "Disk.Test" "$dir/said"; then
  echo "FAIL: a legitimate skip was named" >&2
  exit 1
fi
"$check" "$dir/legitimate.xml" || {
  echo "FAIL: legitimate skips failed" >&2
  exit 1
}
echo "check-skips: both cases as expected"
