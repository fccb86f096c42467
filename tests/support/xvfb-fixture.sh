#!/bin/sh
# The X server of one test program (a CTest fixture): "start FILE" starts
# Xvfb on a free display (-displayfd) and writes "DISPLAY PID" into FILE;
# "stop FILE" ends that server. Without Xvfb nothing is started: the
# program's tests find no FILE and skip with a message.
set -u
command="$1"
file="$2"
case "$command" in
start)
    rm -f "$file"
    if ! command -v Xvfb >/dev/null 2>&1; then
        echo "xvfb-fixture: no Xvfb on this machine; the window tests skip"
        exit 0
    fi
    fifo="$file.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    # 24-bit TrueColor (the default depth differs between server versions);
    # no TCP, no access control for the test's own clients. The screen holds
    # the product's whole editor at 100 % (1354 x 976): a window read with xwd is cut
    # at the screen's edge. -noreset: by default the server resets when its
    # last client leaves and refuses (ECONNRESET) a client that connects
    # meanwhile, as a test's window does right after a probe that ran
    # python3 with GTK has left.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -ac -noreset 3>"$fifo" >/dev/null 2>&1 &
    pid=$!
    number=$(head -n 1 "$fifo")
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "xvfb-fixture: Xvfb did not start"
        kill "$pid" 2>/dev/null
        exit 1
    fi
    echo ":$number $pid" >"$file"
    echo "xvfb-fixture: display :$number (pid $pid)"
    ;;
stop)
    if [ -f "$file" ]; then
        pid=$(cut -d' ' -f2 "$file")
        kill "$pid" 2>/dev/null
        rm -f "$file"
    fi
    ;;
esac
exit 0
