#!/usr/bin/env bash
# Builds the tests under ThreadSanitizer and runs those that use a thread: the pseudo-terminal
# and window tests, and kelvora-check with a reader thread per port and a session writer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build-tsan -DKELVORA_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
export QT_QPA_PLATFORM=offscreen
# QProcess forks the simulator from a threaded process and execs it at once.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp"
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$(nproc)" \
    -R 'tst_session_file|tst_comm_functions|tst_read_functions|tst_main_window|tst_commands_window|tst_data_window|tst_end_to_end|tst_faults|tst_status_window|tst_check_process|tst_check_station|tst_sessions_process|tst_session_window|tst_replay_timeline'
