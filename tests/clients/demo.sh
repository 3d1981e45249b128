# The demo shows its rows through both driver managers, also for a user whose locale has only ASCII.
set -euo pipefail

diff - <(LC_ALL=C ../../examples/demo.sh | grep '[0-9]') <<'TEXT'
São Paulo   11451000  Olá
Αθήνα         643000  Γεια σας
Zürich        443000  Grüezi
São Paulo|11451000|Olá
Αθήνα|643000|Γεια σας
Zürich|443000|Grüezi
TEXT
