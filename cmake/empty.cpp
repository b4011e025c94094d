// Keeps the aggregate libraries valid when a folder has no core files yet.
