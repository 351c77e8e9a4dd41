var fromFile = 'and ready';
