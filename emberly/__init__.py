"""Hearthmill demo web app: a small local server the desktop shell embeds."""

__version__ = "0.1.0"
