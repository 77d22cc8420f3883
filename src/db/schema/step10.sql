/*
  Version 10: the desktops' role runs the functions too. The procedures that
  fill the selection boxes (GET_USERS, GETLOOKUPITEMS, ...) call COMMA_ITEM
  with the rights of whoever calls them, so a desktop logged in as the office
  user got no users and no order types. Every function of the schema is
  granted, as step 3 granted every procedure.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        INTO :NAME
  DO EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || NAME || '" TO ROLE "ADMIN"';
END^

SET TERM ; ^
