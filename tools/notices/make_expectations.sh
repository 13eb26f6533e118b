#!/bin/bash
# Writes, beside each notices fixture, what an independent XPath engine (xmllint, Debian libxml2-utils)
# reads from it: the number of notices/date nodes, the text of the first date and general element, and
# the name and notice text of every notices/port in document order. The notices tests compare the model
# with these files. Run once after changing a fixture and commit the results.
#
# Output, one value a line: "date-count N", "date TEXT", "general TEXT", "port-count N", then per port
# "name TEXT" and "notice TEXT". In TEXT a backslash is written "\\", a line break "\n", a tab "\t".
set -euo pipefail
folder=${1:-$(dirname "$0")/../../app/doc/testdata/notices}

select_text() { # file expression
    local value
    value=$(xmllint --xpath "string($2)" "$1"; echo x)
    value=${value%x}
    value=${value%$'\n'} # xmllint ends its answer with a line break
    value=${value//\\/\\\\}
    value=${value//$'\n'/\\n}
    value=${value//$'\t'/\\t}
    printf '%s' "$value"
}

select_count() { # file expression
    xmllint --xpath "count($2)" "$1"
}

for file in "$folder"/*.xml; do
    {
        printf 'date-count %s\n' "$(select_count "$file" notices/date)"
        printf 'date %s\n' "$(select_text "$file" 'notices/date[1]')"
        printf 'general %s\n' "$(select_text "$file" 'notices/general[1]')"
        ports=$(select_count "$file" notices/port)
        printf 'port-count %s\n' "$ports"
        for ((i = 1; i <= ports; ++i)); do
            printf 'name %s\n' "$(select_text "$file" "notices/port[$i]/name[1]")"
            printf 'notice %s\n' "$(select_text "$file" "notices/port[$i]/notice[1]")"
        done
    } >"${file%.xml}.expected"
done
