"""Builds the Python package effrad: its Python files from src/python/effrad, and its compiled
core, which CMake builds from the program's own library targets (-DEFFRAD_PYTHON=ON) for the
interpreter that runs this build. The version is the CMake project's."""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(effrad VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DEFFRAD_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(configure, check=True)
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "effrad_python", "-j", jobs], check=True
        )
        built = build / "python" / "effrad" / ("_core" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    package_dir={"": "src/python"},
    packages=["effrad"],
    package_data={"effrad": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("effrad._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build folders, not in build/ where scripts/test builds.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
