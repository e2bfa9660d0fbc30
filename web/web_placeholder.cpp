// Replaced by the web server.
