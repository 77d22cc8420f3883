/*
  Version 7: the comma lists of the selection boxes built in one statement.
  Each list called COMMA_ITEM once per item, a loop over the item's
  characters, and concatenated the items one by one: at 10,000 users the
  user list took a quarter of a second of every orders window's open. Each
  list is now one LIST over its ordered rows, with the same quoting, so its
  text is the same to the byte.
*/

SET TERM ^ ;

/*
  The SIMILAR TO pattern of an item that must be quoted: it holds a space, a
  control character (everything below "!" in code point order), a comma or a
  double quote. Built from its characters, since the script cannot hold
  them; a list works it out once, not once an item.
*/
CREATE OR ALTER FUNCTION COMMA_QUOTED_PATTERN
RETURNS VARCHAR(40) CHARACTER SET UTF8
DETERMINISTIC
AS
DECLARE I INTEGER = 0;
DECLARE P VARCHAR(40) CHARACTER SET UTF8 = '%[';
BEGIN
  WHILE (I < 32) DO
  BEGIN
    P = P || ASCII_CHAR(I);
    I = I + 1;
  END
  RETURN P || ' ,"]%';
END^

/*
  One item of a comma list, as before: empty (or NULL) is "", an item
  matching the pattern is enclosed in double quotes with inner double quotes
  doubled. Emptiness is by length: a text of blanks equals '' in SQL, yet is
  an item of blanks. The lists below write the same expression inline: a
  function call per item costs several times the item.
*/
ALTER FUNCTION COMMA_ITEM (S VARCHAR(60))
RETURNS VARCHAR(122)
DETERMINISTIC
AS
BEGIN
  S = COALESCE(S, '');
  IF (CHAR_LENGTH(S) = 0) THEN
    RETURN '""';
  IF (S SIMILAR TO COMMA_QUOTED_PATTERN()) THEN
    RETURN '"' || REPLACE(S, '"', '""') || '"';
  RETURN S;
END^

/*
  The lists: "*ALL*" first when ADDALL is 1; no rows give an empty text.
  LIST keeps the order of the derived table it reads, which the procedures'
  test holds to.
*/

ALTER PROCEDURE GETLOOKUPITEMS (GRPVAL VARCHAR(60), ADDALL SMALLINT, ORDERVAL VARCHAR(60))
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE BYDESCR SMALLINT;
DECLARE P VARCHAR(40) CHARACTER SET UTF8;
BEGIN
  P = COMMA_QUOTED_PATTERN();
  BYDESCR = IIF(UPPER(TRIM(ORDERVAL)) = 'DESCR', 1, 0);
  RESULT = NULL;
  SELECT LIST(IIF(CHAR_LENGTH(S) = 0, '""',
                  IIF(S SIMILAR TO :P, '"' || REPLACE(S, '"', '""') || '"', S)), ',')
    FROM (SELECT COALESCE(L.DESCR, '') S FROM T_LOOKUP L
           WHERE L.GRP = :GRPVAL
           ORDER BY IIF(:BYDESCR = 1, L.DESCR, NULL), L.ID)
    INTO :RESULT;
  IF (ADDALL = 1) THEN
    RESULT = IIF(RESULT IS NULL, '*ALL*', '*ALL*,' || RESULT);
  RESULT = COALESCE(RESULT, '');
END^

ALTER PROCEDURE GETLOOKUPSTRITEMS (GRPVAL VARCHAR(60), ADDALL SMALLINT)
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE P VARCHAR(40) CHARACTER SET UTF8;
BEGIN
  P = COMMA_QUOTED_PATTERN();
  RESULT = NULL;
  SELECT LIST(IIF(CHAR_LENGTH(S) = 0, '""',
                  IIF(S SIMILAR TO :P, '"' || REPLACE(S, '"', '""') || '"', S)), ',')
    FROM (SELECT COALESCE(L.DESCR, '') S FROM T_LOOKUPSTR L
           WHERE L.GRP = :GRPVAL
           ORDER BY L.IDSTR)
    INTO :RESULT;
  IF (ADDALL = 1) THEN
    RESULT = IIF(RESULT IS NULL, '*ALL*', '*ALL*,' || RESULT);
  RESULT = COALESCE(RESULT, '');
END^

ALTER PROCEDURE GET_USERS (SCHEMEID SMALLINT, YR SMALLINT, ADDALL SMALLINT)
RETURNS (RESULT BLOB SUB_TYPE TEXT CHARACTER SET UTF8)
AS
DECLARE P VARCHAR(40) CHARACTER SET UTF8;
BEGIN
  P = COMMA_QUOTED_PATTERN();
  RESULT = NULL;
  SELECT LIST(IIF(CHAR_LENGTH(S) = 0, '""',
                  IIF(S SIMILAR TO :P, '"' || REPLACE(S, '"', '""') || '"', S)), ',')
    FROM (SELECT U.USERID S FROM T_USERS U
           WHERE U.SCHEME = :SCHEMEID AND U.YR = :YR
           ORDER BY U.USERID)
    INTO :RESULT;
  IF (ADDALL = 1) THEN
    RESULT = IIF(RESULT IS NULL, '*ALL*', '*ALL*,' || RESULT);
  RESULT = COALESCE(RESULT, '');
END^

SET TERM ; ^
