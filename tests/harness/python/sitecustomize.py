# Orca writes its debug output (where its speech shows) through a block-buffered file,
# flushed only when it ends. scripts/orca_speech.sh puts this folder on PYTHONPATH so that
# the file named by ORCA_DEBUG_FILE is opened line-buffered: the script can then wait for
# each utterance as it comes instead of sleeping.
import builtins
import os

_open = builtins.open
_debug_file = os.environ.get("ORCA_DEBUG_FILE")


def _open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if _debug_file and file == _debug_file and "w" in mode and "b" not in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _open_line_buffered
