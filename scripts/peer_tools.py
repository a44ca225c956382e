"""What a peer check does when a tool it needs is missing.

Outside CI a developer may lack a peer tool, so the check is skipped (exit
77, which CTest reports as skipped). Under CI=true every peer tool must be
there: a missing one fails the check and names the package to install, so
that a machine without it cannot pass silently.
"""

import os
import sys

SKIP = 77


def missing(tool, package):
    """Ends the check because `tool` (from Debian's `package`) is missing."""
    if os.environ.get("CI") == "true":
        print(f"{tool} is missing: install the Debian package {package} (scripts/install-deps.sh)")
        sys.exit(1)
    print(f"{tool} is not installed: skipped")
    sys.exit(SKIP)
