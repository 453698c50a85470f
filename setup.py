"""Builds the extension module halveron._halveron with the project's CMake build.

pip calls this through pyproject.toml. The CMake build goes into build/pip (kept between
installs, and through ccache when it is there), and only its Python target is built; the
pure-Python layer comes from python/halveron as setuptools copies it. HALVERON_PIP_BUILD
names another build folder: one already configured (build/release, say) is built as it is.
"""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def program_version():
    """The number of the program's version line, as `halveron --version` prints it."""
    with open(os.path.join(HERE, "source", "cli", "command_line.h"), encoding="utf-8") as f:
        line = re.search(r'kVersion = "([^"]*)"', f.read()).group(1)
    return line.rsplit(" ", 1)[-1]


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.environ.get("HALVERON_PIP_BUILD", os.path.join(HERE, "build", "pip"))
        configure = ["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DHALVERON_BENCH=OFF",
                     f"-DPython3_EXECUTABLE={os.path.realpath(sys.executable)}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build, "--target", "halveron_python"], check=True)
        built = os.path.join(build, "python", "halveron", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=program_version(),
    ext_modules=[Extension("halveron._halveron", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
