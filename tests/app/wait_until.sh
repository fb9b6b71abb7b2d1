# SPDX-License-Identifier: GPL-3.0-or-later
# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails when
# it has not within SECONDS. Sourced by the tests that drive the real program.
wait_until()
{
    local tries=$(( $1 * 10 )); shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
