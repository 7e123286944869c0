#!/usr/bin/env python3
"""Makes the folder of many small files that the Files page's large test lists:
   make_many_files.py FOLDER COUNT   (files f00000.txt ... each holding its own name)
   make_many_files.py --remove FOLDER
Written from this side because creating tens of thousands of new files one by one in a single
folder takes Wine most of an hour: each new name is first looked for, letter case ignored,
among every name the folder already holds."""
import os
import shutil
import sys

if sys.argv[1] == "--remove":
    shutil.rmtree(sys.argv[2], ignore_errors=True)
    sys.exit(0)
folder, count = sys.argv[1], int(sys.argv[2])
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
for i in range(count):
    name = "f%05d.txt" % i
    with open(os.path.join(folder, name), "w") as f:
        f.write(name)
