#!/usr/bin/env python3
# Prints each command's median in a hyperfine JSON export, and each scanner's ("quorvex-scan",
# and "base" where a base build ran too) against every other command.
import json
import sys

r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
for k, v in r.items():
    print(f"median {k}: {v*1000:.1f} ms")
for s in ("quorvex-scan", "base"):
    if s not in r:
        continue
    for k, v in r.items():
        if k not in ("quorvex-scan", "base"):
            print(f"ratio {s}/{k}: {r[s]/v:.3f}")
if "base" in r:
    print(f"ratio quorvex-scan/base: {r['quorvex-scan']/r['base']:.3f}")
