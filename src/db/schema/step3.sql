/*
  Version 3: the desktops' role. Desktops of an office log in as an office
  user that has the role ADMIN ("ADMIN" is a keyword, hence the quotes): it
  reads and writes the rows of every table, runs every procedure and takes
  upload numbers, but changes no table, grants nothing and reaches no other
  database of the server. The week check of the time table comes with this
  step as its rule (schema_version.cpp).
*/

CREATE ROLE "ADMIN";

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME <> 'T_SCHEMA_VERSION'
        INTO :NAME
  DO EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || NAME || '" TO ROLE "ADMIN"';
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO :NAME
  DO EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || NAME || '" TO ROLE "ADMIN"';
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO :NAME
  DO EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || NAME || '" TO ROLE "ADMIN"';
  FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO :NAME
  DO EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || NAME || '" TO ROLE "ADMIN"';
END^

SET TERM ; ^

-- The version it reads at every start.
GRANT SELECT ON T_SCHEMA_VERSION TO ROLE "ADMIN";
