# Environment of the test runs' Wine session; sourced with $session set to the session folder.
export WINEPREFIX=$session/prefix WINEDEBUG=-all WINEARCH=win64
# No debugger for a program that crashes: it ends at once with its exception's code, which
# wine-run.sh says, instead of waiting for Wine's debugger (whose box nobody answers).
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe=d"
export HOME=$session/home
export XDG_DATA_HOME=$session/xdg/data XDG_CONFIG_HOME=$session/xdg/config XDG_CACHE_HOME=$session/xdg/cache
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
