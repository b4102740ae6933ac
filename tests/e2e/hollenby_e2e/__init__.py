"""End-to-end tests of Hollenby: the game on a real X server and a real sound server."""
