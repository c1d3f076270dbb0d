#!/usr/bin/env bash
# The way the README gives to put the databases of several machines into one
# PostgreSQL server: a real server (initdb and pg_ctl in a folder of this
# test's own, listening on 127.0.0.1 only) takes two databases, each of a
# share of the files, with pgloader and contrib/fileclerk.load, the CSV of
# all the files (/DB /ISO) with COPY and FORCE_NULL, and their JSON Lines
# as jsonb; the rows and a full-text query give what SQLite gives.
#   postgres_load.sh FILECLERK MAKE_CORPUS LOAD_FILE
set -euo pipefail
fileclerk=$1
make_corpus=$2
load_file=$3
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pgbin" ] || ! command -v pgloader >/dev/null || ! command -v psql >/dev/null ||
  ! command -v sqlite3 >/dev/null; then
  echo "postgresql, pgloader or sqlite3 is not installed"
  exit 77
fi
tmp=$(mktemp -d)
# The server refuses to run as root: then it runs as the postgres user.
as_server=()
if [ "$(id -u)" = 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "running as root, and there is no postgres user"
    exit 77
  fi
  as_server=(runuser -u postgres --)
  chown postgres "$tmp"
  chmod 755 "$tmp"
fi
port=$((20000 + $$ % 20000))
stop() {
  "${as_server[@]}" "$pgbin/pg_ctl" -D "$tmp/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap stop EXIT
"${as_server[@]}" "$pgbin/initdb" -D "$tmp/data" -U fileclerk --auth=trust -E UTF8 \
  --locale=C >"$tmp/initdb.log" 2>&1 || { cat "$tmp/initdb.log"; exit 1; }
"${as_server[@]}" "$pgbin/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w \
  -o "-h 127.0.0.1 -p $port -k $tmp -c fsync=off" start >/dev/null ||
  { cat "$tmp/server.log"; exit 1; }
pg() { psql -h 127.0.0.1 -p "$port" -U fileclerk -d archive -v ON_ERROR_STOP=1 -At "$@"; }
psql -h 127.0.0.1 -p "$port" -U fileclerk -d postgres -qc "CREATE DATABASE archive"

work=$tmp/work
mkdir -p "$work/in"
"$make_corpus" "$work/in" --files 40 --seed 2 >/dev/null
cd "$work"
# Two machines, each with its share of the files and a database of its own.
files=(in/*)
share1=() share2=()
for i in "${!files[@]}"; do
  if ((i % 2 == 0)); then share1+=("${files[$i]}"); else share2+=("${files[$i]}"); fi
done
"$fileclerk" "${share1[@]}" --sqlite=share1.db 2>/dev/null || true
"$fileclerk" "${share2[@]}" --sqlite=share2.db 2>/dev/null || true
"$fileclerk" "${files[@]}" /DB /ISO /O:all.csv 2>/dev/null || true
"$fileclerk" "${files[@]}" --json /O:all.jsonl 2>/dev/null || true

failures=0
same() {  # same WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: SQLite gives '$2', PostgreSQL '$3'"
    failures=$((failures + 1))
  fi
}
both() { sqlite3 share1.db "$1"; sqlite3 share2.db "$1"; }
sum() { awk '{s += $1} END {print s + 0}'; }

for share in share1 share2; do
  FILECLERK_DB=$work/$share.db FILECLERK_PG=postgresql://fileclerk@127.0.0.1:$port/archive \
    FILECLERK_SCHEMA=$share pgloader "$load_file" >"$tmp/pgloader-$share.log" 2>&1 ||
    { cat "$tmp/pgloader-$share.log"; exit 1; }
  for table in files messages recipients items findings; do
    same "$share.$table rows" "$(sqlite3 $share.db "SELECT count(*) FROM $table")" \
      "$(pg -c "SELECT count(*) FROM $share.$table")"
  done
  same "$share bodies" "$(sqlite3 $share.db "SELECT sum(length(body)), min(created), max(received) FROM messages")" \
    "$(pg -c "SELECT sum(length(body)), min(created), max(received) FROM $share.messages" | sed 's/|/|/g')"
  same "$share stamps typed" "timestamp without time zone" \
    "$(pg -c "SELECT data_type FROM information_schema.columns WHERE table_schema = '$share' AND table_name = 'messages' AND column_name = 'created'")"
  same "$share search" "$(sqlite3 $share.db "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'printer'")" \
    "$(pg -c "SELECT count(*) FROM $share.messages WHERE search @@ to_tsquery('simple', 'printer')")"
  same "$share search index" "1" \
    "$(pg -c "SELECT count(*) FROM pg_indexes WHERE schemaname = '$share' AND indexdef LIKE '%gin (search)%'")"
  same "$share no search tables" "0" \
    "$(pg -c "SELECT count(*) FROM information_schema.tables WHERE table_schema = '$share' AND table_name LIKE 'messages_fts%'")"
  same "$share view" "$(sqlite3 $share.db "SELECT count(*) FROM message_files")" \
    "$(pg -c "SELECT count(*) FROM $share.message_files")"
done
# All the machines' messages in one query.
same "all messages" "$(both "SELECT count(*) FROM messages" | sum)" \
  "$(pg -c "SELECT count(*) FROM (SELECT id FROM share1.messages UNION ALL SELECT id FROM share2.messages) m")"

# The CSV and the JSON Lines of all the files, the documented way.
pg -q <<SQL
CREATE TABLE csv_messages(file text, kind text, forum text, section text, message_id bigint,
  parent_id bigint, subject text, to_name text, to_id text, from_name text, from_id text,
  created_date date, created_time time, body text);
\\copy csv_messages FROM 'all.csv' WITH (FORMAT csv, HEADER true, FORCE_NULL (message_id, parent_id, created_date, created_time))
CREATE TABLE json_messages(doc jsonb);
\\copy json_messages FROM 'all.jsonl' WITH (FORMAT csv, QUOTE E'\\x01', DELIMITER E'\\x02')
SQL
same "csv files" "$(both "SELECT count(*) FROM files WHERE kind IS NOT NULL" | sum)" \
  "$(pg -c "SELECT count(DISTINCT file) FROM csv_messages")"
same "csv search" "$(both "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'body: printer'" | sum)" \
  "$(pg -c "SELECT count(*) FROM csv_messages WHERE to_tsvector('simple', body) @@ to_tsquery('simple', 'printer')")"
same "json rows" "$(both "SELECT count(*) FROM messages" | sum)" "$(pg -c "SELECT count(*) FROM json_messages")"
same "json bodies" "$(both "SELECT sum(length(body)) FROM messages" | sum)" \
  "$(pg -c "SELECT sum(length(doc->>'body')) FROM json_messages")"
same "json search" "$(both "SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'body: printer'" | sum)" \
  "$(pg -c "SELECT count(*) FROM json_messages WHERE to_tsvector('simple', doc->>'body') @@ to_tsquery('simple', 'printer')")"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "PostgreSQL holds what SQLite holds"
