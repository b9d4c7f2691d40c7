# Sourced by scripts/run-bench and the bench/*.sh scripts: timing, medians,
# the results file, and the private nginx that serves the benchmarks' data.

bench_now() { date +%s.%N; }

# HALDEN_BENCH_QUICK set (scripts/run-bench --quick, ctest -L bench): each
# comparison once on tiny data, only to see that it runs to its end.
bench_quick() { [ -n "${HALDEN_BENCH_QUICK:-}" ] && [ "$HALDEN_BENCH_QUICK" != 0 ]; }
bench_pick() { if bench_quick; then echo "$2"; else echo "$1"; fi; } # FULL QUICK

# The median of the numbers given.
bench_median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# NAME OURS_S THEIRS_S PEAK_RSS_MB: one line of the results file, when
# scripts/run-bench named one. The ratio is theirs over ours.
bench_record() {
  [ -n "${HALDEN_BENCH_RESULTS:-}" ] || return 0
  awk -v n="$1" -v o="$2" -v t="$3" -v m="$4" \
    'BEGIN { printf "%s\t%.3f\t%.3f\t%.3f\t%s\n", n, o, t, t / o, m }' >>"$HALDEN_BENCH_RESULTS"
}

bench_ratio() { awk -v o="$1" -v t="$2" 'BEGIN { printf "%.2f", t / o }'; }

# Starts nginx on 127.0.0.1 with a configuration of its own under PREFIX,
# serving ROOT; sets BENCH_NGINX_PID and BENCH_NGINX_PORT. Nothing of the
# system's nginx (configuration, logs, pid file, service) is used.
bench_nginx_start() { # PREFIX ROOT
  local prefix="$1" root="$2" user="" try
  mkdir -p "$prefix/temp" "$prefix/logs"
  [ "$(id -u)" -eq 0 ] && user="user root root;"
  for try in 1 2 3 4 5; do
    BENCH_NGINX_PORT="$(python3 -c 'import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    cat >"$prefix/nginx.conf" <<CONF
$user
daemon off;
worker_processes 4;
pid $prefix/nginx.pid;
error_log $prefix/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  keepalive_timeout 120s;
  default_type application/octet-stream;
  client_body_temp_path $prefix/temp/body;
  proxy_temp_path $prefix/temp/proxy;
  fastcgi_temp_path $prefix/temp/fastcgi;
  uwsgi_temp_path $prefix/temp/uwsgi;
  scgi_temp_path $prefix/temp/scgi;
  server {
    listen 127.0.0.1:$BENCH_NGINX_PORT;
    root $root;
  }
}
CONF
    nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/logs/error.log" &
    BENCH_NGINX_PID=$!
    local i
    for i in $(seq 1 100); do
      curl -s -o /dev/null "http://127.0.0.1:$BENCH_NGINX_PORT/" && return 0
      kill -0 "$BENCH_NGINX_PID" 2>/dev/null || break
      sleep 0.05
    done
    bench_nginx_stop
  done
  echo "bench: nginx did not start; see $prefix/logs/error.log" >&2
  return 1
}

bench_nginx_stop() {
  [ -n "${BENCH_NGINX_PID:-}" ] || return 0
  kill -TERM "$BENCH_NGINX_PID" 2>/dev/null || true
  wait "$BENCH_NGINX_PID" 2>/dev/null || true
  BENCH_NGINX_PID=""
}
