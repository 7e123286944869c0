# Environment of the test runs' Wine session; sourced with $session set to the session folder.
export WINEPREFIX=$session/prefix WINEDEBUG=-all WINEARCH=win64
# Wine keeps its server's socket in a folder under TMPDIR (named in the prefix's file
# "wineserver"): a program, start or stop of the session with another TMPDIR would not find the
# session's server and would start a second one on the same prefix. The session's own TMPDIR
# holds it, whatever TMPDIR the caller has.
export TMPDIR=$session/tmp
# No debugger for a program that crashes: it ends at once with its exception's code, which
# wine-run.sh says, instead of waiting for Wine's debugger (whose box nobody answers).
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"
export HOME=$session/home
export XDG_DATA_HOME=$session/xdg/data XDG_CONFIG_HOME=$session/xdg/config XDG_CACHE_HOME=$session/xdg/cache
mkdir -p "$TMPDIR" "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
