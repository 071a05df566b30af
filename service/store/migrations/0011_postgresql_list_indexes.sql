-- PostgreSQL's own indexes for the inventory list (nothing to change on SQLite)

-- SQLite's index on (tenant_id, acquired_at, id) serves the intake order in both directions as
-- the list asks for it (empty intake first going up, last going down); PostgreSQL, whose
-- indexes keep empty values last, gets an index of its own in postgresql/0011.
