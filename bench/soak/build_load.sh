#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A build-like load until it is stopped (TERM or INT): three busy loops and three loops that
# start short processes one after another, as a compiler driver does. The processes inherit the
# caller's cores (taskset) and priority. Stopping it stops every process it started.
set -u
pids=()
stop() {
  kill "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  exit 0
}
trap stop TERM INT
for _ in 1 2 3; do
  (while :; do :; done) &
  pids+=($!)
done
for _ in 1 2 3; do
  (while :; do /bin/true; /bin/sh -c : ; done) &
  pids+=($!)
done
wait
