"""What tools/build program builds, the build tools/run starts, leaves the guide
beside Brennik.exe, so Help > Documentation opens it on a fresh clone."""
import pathlib
import subprocess
import sys

cmake, build = sys.argv[1], pathlib.Path(sys.argv[2])
guide = build / "BrennikDocumentationV2.txt"
guide.unlink(missing_ok=True)
subprocess.run([cmake, "--build", str(build), "--target", "Brennik"], check=True, stdout=subprocess.DEVNULL)
if not guide.is_file():
    sys.exit(f"building Brennik alone left no {guide.name} beside Brennik.exe")
if not (build / "Brennik.exe").is_file():
    sys.exit("building Brennik left no Brennik.exe")
print(f"building Brennik alone leaves {guide.name} beside it")
