"""Loaded by every Python the benchmark starts with PYTHONPATH on this folder. When the benchmark
asks for load reports (HEARTHMILL_BENCH_LOAD_REPORT), the demo server's pages get the load
script and the demo server answers its post; nothing else of the server changes."""

import importlib.abc
import importlib.machinery
import os
import sys

TARGET = "emberly.server"


def _patch(module):
    import loadreport

    handler = module.Handler
    page = handler._page
    dispatch = handler._dispatch

    def _page(self, markup, *args, **kwargs):
        return page(self, markup + loadreport.SCRIPT, *args, **kwargs)

    def _dispatch(self):
        if self.command == "POST" and self.path == loadreport.PATH:
            return loadreport.answer_report(self)
        return dispatch(self)

    handler._page = _page
    handler._dispatch = _dispatch


class _PatchingLoader(importlib.abc.Loader):
    def __init__(self, loader):
        self._loader = loader

    def create_module(self, spec):
        return self._loader.create_module(spec)

    def exec_module(self, module):
        self._loader.exec_module(module)
        _patch(module)


class _Finder(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if name != TARGET:
            return None
        spec = importlib.machinery.PathFinder.find_spec(name, path)
        if spec is not None and spec.loader is not None:
            spec.loader = _PatchingLoader(spec.loader)
        return spec


if os.environ.get("HEARTHMILL_BENCH_LOAD_REPORT"):
    sys.meta_path.insert(0, _Finder())
