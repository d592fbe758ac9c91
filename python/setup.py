"""Builds the extension with the project's CMake on the tree above this
folder: the library, the picture layer and the file room position-
independent and linked in, libpng and zlib shared. The version is the
library's, and the type stubs are written from the built module."""

import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def library_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Tavrik VERSION (\d+\.\d+\.\d+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        out = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        tree = Path(os.environ.get("VELMARQRCODE_BUILD_TREE", Path(self.build_temp).resolve() / "cmake"))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                        "-DTAVRIK_BUILD_PYTHON=ON", "-DTAVRIK_BUILD_TESTS=OFF", "-DTAVRIK_BUILD_APP=OFF",
                        "-DTAVRIK_STATIC_PNG=OFF", "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
                        f"-DPYTHON_EXECUTABLE={sys.executable}", f"-DTAVRIK_PYTHON_OUTPUT={out}"],
                       check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(tree), "--target", "_velmarqrcode", "-j", jobs],
                       check=True)
        # The stubs, from the module just built and the package beside it.
        subprocess.run([sys.executable, str(HERE / "tools" / "write_stubs.py"), str(out.parent),
                        str(out / "__init__.pyi")], check=True)


setup(
    version=library_version(),
    ext_modules=[Extension("velmarqrcode._velmarqrcode", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
