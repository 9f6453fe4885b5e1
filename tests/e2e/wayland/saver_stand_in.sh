#!/usr/bin/env bash
# The end-to-end tests' stand-in for the saver that the idle watcher starts:
# writes "start PID SECONDS ARGS" into LOG when it starts, then runs, as one
# process with no child, until SIGTERM ("stopped PID": the watcher ended it)
# or SIGUSR1 ("ended PID": it ended by itself, as the saver does on a key).
#   saver_stand_in.sh LOG [ARG...]
log=$1
shift
echo "start $$ $(date +%s.%N) $*" >>"$log"
trap 'echo "stopped $$" >>"$log"; exit 0' TERM
trap 'echo "ended $$" >>"$log"; exit 0' USR1
# A read that never ends (the pipe's write end is held here), which a
# trapped signal interrupts.
exec 3<> <(:)
read -r -u 3 _
