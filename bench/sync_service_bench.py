"""What the synchronisation service's benchmark scripts share: the
service's module and its tests' helpers on the import path, and the
service's module imported, from Debian's interpreter, which has the
modules that the service needs (another python3 first on the PATH may
not)."""

import os
import sys

SERVICE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "External", "SyncService")
sys.path.insert(0, SERVICE)
sys.path.insert(0, os.path.join(SERVICE, "tests"))
try:
    import sync_service  # noqa: E402,F401
except ImportError as missing:
    sys.exit("%s: run this with Debian's /usr/bin/python3, which has python3-ijson and python3-psycopg2 "
             "(tools/install-deps.sh --bench installs them)" % missing)
